#include "app/Main.h"

#include <QTest>
class tst_FormMain : public QObject
{
    Q_OBJECT
private slots:
    void placeholder()
    {
        TFormMain form;
        QCOMPARE(form.windowTitle(), QString("Quobble"));
    }
};
QTEST_MAIN(tst_FormMain)
#include "tst_formmain.moc"
