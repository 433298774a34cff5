// SPDX-License-Identifier: Unlicense
// CleanLabel: the characters of a label a terminal would act on, or draw over other lines, taken out.
#include "core/LabelText.h"

QString CleanLabel(const QString& label, qsizetype maxLength)
{
    QString clean;
    clean.reserve(std::min(label.size(), maxLength));
    int marks = 0; // in a row, after the last other character
    for (qsizetype i = 0; i < label.size();) {
        // One character, a surrogate pair whole.
        const bool pair = label[i].isHighSurrogate() && i + 1 < label.size() && label[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const char32_t code = pair ? QChar::surrogateToUcs4(label[i], label[i + 1]) : label[i].unicode();
        i += units;
        switch (QChar::category(code)) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
            case QChar::Other_Surrogate: // half of a pair
                if (clean.size() + 1 > maxLength)
                    return clean;
                clean += u' ';
                marks = 0;
                continue;
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
                if (++marks > MaxCombiningMarks)
                    continue;
                break;
            default:
                marks = 0;
                break;
        }
        if (clean.size() + units > maxLength)
            return clean;
        clean += QStringView(label).sliced(i - units, units);
    }
    return clean;
}
