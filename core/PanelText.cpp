// SPDX-License-Identifier: Unlicense
// The panel's short text, its class and its JSON line.
#include "core/PanelText.h"

#include "core/Counting.h"
#include "core/LabelText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A tooltip names a few waits, each as long as a tooltip line reads well.
constexpr qsizetype TooltipLabels = 5;
constexpr qsizetype TooltipLabelLength = 60;

QString shortDuration(quint32 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1m").arg(seconds / 60);
    return QStringLiteral("%1h %2m").arg(seconds / 3600).arg(TwoDigits(int(seconds / 60 % 60)));
}

QString tooltip(const TPanelState& state)
{
    if (!state.WindowRuns)
        return QStringLiteral("No Quobble window runs");
    // The total in whole minutes once there is one, so the tooltip does not change every second by itself.
    const quint32 total = state.TotalSeconds < 60 ? state.TotalSeconds : state.TotalSeconds / 60 * 60;
    QString text = QStringLiteral("Quobble: %1 wasted of %2 (%3%)")
                       .arg(shortDuration(state.WastedSeconds), shortDuration(total))
                       .arg(state.Percent);
    if (state.TodayAtLimit)
        text += QStringLiteral("\nToday's share has reached the limit");
    if (!state.Waiting)
        return text + QStringLiteral("\nNot waiting");
    text += QStringLiteral("\nWaiting");
    // The labels come from any program of the session: cleaned and cut before they reach the panel.
    QStringList named;
    for (const QString& label : state.Labels) {
        QString shown = CleanLabel(label, TooltipLabelLength + 1).trimmed();
        if (shown.size() > TooltipLabelLength)
            shown = CleanLabel(shown, TooltipLabelLength - 1) + QStringLiteral("\u2026");
        if (!shown.isEmpty())
            named << shown;
        if (named.size() == TooltipLabels)
            break;
    }
    return named.isEmpty() ? text : text + QStringLiteral(": ") + named.join(QStringLiteral(", "));
}

} // namespace

QString PanelText(const TPanelState& state)
{
    if (!state.WindowRuns)
        return QString();
    return QStringLiteral("%1 %2%").arg(shortDuration(state.WastedSeconds)).arg(state.Percent);
}

QString PanelClass(const TPanelState& state)
{
    if (state.WindowRuns && state.Waiting)
        return QStringLiteral("waiting");
    if (state.TodayAtLimit)
        return QStringLiteral("alarm");
    return QStringLiteral("idle");
}

QByteArray PanelJson(const TPanelState& state)
{
    const QJsonObject object {
        {QStringLiteral("text"), PanelText(state)},
        {QStringLiteral("tooltip"), tooltip(state)},
        {QStringLiteral("class"), PanelClass(state)},
        {QStringLiteral("percentage"), qint64(state.Percent)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool ShareReached(qint64 wastedSeconds, qint64 totalSeconds, qint32 limit)
{
    return totalSeconds > 0 && WastedPercent64(wastedSeconds, totalSeconds) >= limit;
}
