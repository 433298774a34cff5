// SPDX-License-Identifier: Unlicense
// THyperLink, the link control: its properties, events, menu and hand cursor, and the prefixes all links share.
#pragma once

#include "platform/ShiftState.h"

#include <QColor>
#include <QCursor>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QMenu;

class THyperLink;

// Events. The two "before" events take ExecuteIt by reference, which a Qt signal cannot carry, so every event is
// a plain callback set with SetOnX(); an unset callback counts as "not assigned". Sender is the link itself.
using TNotifyEvent = std::function<void(THyperLink* Sender)>;
using TBeforeExecuteEvent = std::function<void(THyperLink* Sender, bool& ExecuteIt)>;
using TExecuteEvent = std::function<void(THyperLink* Sender, bool& ExecuteIt)>;
using TAfterExecuteEvent = std::function<void(THyperLink* Sender, int Reslt)>;

// An address drawn as an underlined link: a click opens it through the desktop, a right click offers to copy it.
// Painted on its parent's surface (no native window of its own). A form that builds links from a .ui file calls
// Loaded() on each of them after setupUi; a link made in code and never loaded has no menu item and no
// right-click handling.
class THyperLink : public QWidget
{
    Q_OBJECT

    Q_PROPERTY(QString Alias READ Alias WRITE setAlias)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(TLinkType LinkType READ LinkType WRITE setLinkType)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(QColor LinkColor READ LinkColor WRITE setLinkColor)
    Q_PROPERTY(QColor VisitedColor READ VisitedColor WRITE setVisitedColor)
    Q_PROPERTY(bool Visited READ Visited WRITE setVisited)
    Q_PROPERTY(QString CustomPrefix READ CustomPrefix WRITE setCustomPrefix)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(TAlign Align READ Align WRITE setAlign)
    // Inherited ones under the names the forms use; they map onto what Qt already has.
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE setShowHint)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)

public:
    // Which prefix goes in front of the caption; the values index LinkPrefixes.
    enum TLinkType : quint8 { ltEmail = 0, ltFile, ltGopher, ltHttp, ltNews, ltWais, ltTelnet, ltCustom };
    Q_ENUM(TLinkType)

    // Which sides the link keeps when it sizes itself to its text: a link aligned to the top or bottom keeps its
    // width, one aligned left or right keeps its height, one filling the client keeps both. The link does not
    // move itself; placement belongs to the form.
    enum TAlign : quint8 { alNone = 0, alTop, alBottom, alLeft, alRight, alClient };
    Q_ENUM(TAlign)

    static constexpr int MaxCustomPrefixLength = 20;

    explicit THyperLink(QWidget* parent = nullptr);
    ~THyperLink() override;

    // The end of loading: call once, after setupUi has set every property. Adds "Copy Url to clipboard" to the
    // link's menu, makes a right click pop that menu and keeps the hint the form gave as the one to show while the
    // text fits.
    void Loaded();

    QString Alias() const { return FAlias; }
    void setAlias(const QString& value);
    bool AutoSize() const { return FAutoSize; }
    void setAutoSize(bool value);
    TLinkType LinkType() const { return FLinkType; }
    void setLinkType(TLinkType value);
    bool Transparent() const { return FTransparent; }
    void setTransparent(bool value);
    QColor LinkColor() const { return FLinkColor; }
    void setLinkColor(const QColor& value);
    QColor VisitedColor() const { return FVisitedColor; }
    void setVisitedColor(const QColor& value);
    bool Visited() const { return FVisited; }
    void setVisited(bool value);
    // Reads and writes the prefix every ltCustom link in the process shares; cut to MaxCustomPrefixLength.
    QString CustomPrefix() const;
    void setCustomPrefix(const QString& value);
    // The link text without its prefix. Setting it always marks the link unvisited, even to the same text.
    QString Caption() const { return FCaption; }
    void setCaption(const QString& value);
    TAlign Align() const { return FAlign; }
    void setAlign(TAlign value);

    QString Hint() const { return toolTip(); }
    void setHint(const QString& value) { setToolTip(value); }
    bool ShowHint() const { return FShowHint; }
    void setShowHint(bool value) { FShowHint = value; }
    // The background an opaque link fills itself with.
    QColor Color() const;
    void setColor(const QColor& value);

    // What a click opens and the menu copies: the type's prefix immediately followed by the caption.
    QString Address() const;

    QMenu* GetLinkMenu() const { return FLinkMenu; }

    void SetOnBeforeExecuted(TBeforeExecuteEvent handler) { FOnBeforeExecuted = std::move(handler); }
    void SetOnExecute(TExecuteEvent handler) { FOnExecute = std::move(handler); }
    void SetOnAfterExecuted(TAfterExecuteEvent handler) { FOnAfterExecuted = std::move(handler); }
    void SetOnDblClick(TNotifyEvent handler) { FOnDblClick = std::move(handler); }

    QSize sizeHint() const override;

protected:
    // The activation: a left press released over the link.
    void Click();

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void LinkMouseDown(THyperLink* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void CopyUrlClick();
    // The end of an activation, once the desktop has answered (or the OnExecute handler took the opening over).
    void executed(int result);
    // A press reaches LinkMouseDown once the link is loaded.
    void mouseDown(const QMouseEvent& event);

    // The setters' common rule: an equal value changes nothing; a new one is stored and the link repainted.
    template<typename T> void change(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        invalidate();
    }
    // Repaints unless the form is still setting properties.
    void invalidate();
    // Auto-size and hint, as each paint would leave them: follows every change of text, font, size or setting.
    void updateLayout();
    QFont canvasFont() const;
    int textWidth() const;
    int textHeight() const;

    void drawBackground(QPainter& painter);
    void drawText(QPainter& painter);

    QMenu* FLinkMenu = nullptr;
    bool FVisited = false;
    bool FTransparent = true;
    bool FAutoSize = true;
    TLinkType FLinkType = ltEmail;
    QColor FLinkColor = QColor(0, 0, 255);
    QColor FVisitedColor = QColor(128, 0, 128);
    TBeforeExecuteEvent FOnBeforeExecuted;
    TAfterExecuteEvent FOnAfterExecuted;
    TExecuteEvent FOnExecute;
    QString FLoadedHint;
    QString FAlias;

    QString FCaption;
    TAlign FAlign = alNone;
    bool FShowHint = true;
    TNotifyEvent FOnDblClick;
    bool FMouseDownHandled = false; // set by Loaded(): a right press pops the link's menu
    // Set from construction until Loaded() (or, for a link made in code, until it is first polished for showing):
    // the form is still setting properties, so nothing is measured, painted or activated yet.
    bool FLoading = true;
    bool FClicked = false; // a left press on the link waits for its release
    QString FLayoutPrefix; // the prefix the current size and hint were measured with
};

// The prefixes by link type, shared by every link in the process. The ltCustom slot holds 21 spaces at start-up,
// is emptied by every construction of a THyperLink and is otherwise written only through CustomPrefix.
extern std::array<QString, 8> LinkPrefixes;

// Puts LinkPrefixes back into its start-up state.
void ResetLinkPrefixes();

// The pointing hand every link shows; built on first use, which must come after the application object exists.
const QCursor& HandPointCursor();
