// SPDX-License-Identifier: Unlicense
// "quobble metrics": the record and the window's state for Prometheus.
#pragma once

#include <QString>
#include <QStringList>

// The command's line in the program's help.
extern const QString MetricsCommandHelpLine;
// Its own help.
extern const QString MetricsCommandHelp;

// Prints the metrics on standard output, or with --textfile DIR puts them in DIR/quobble.prom for node_exporter's
// textfile collector. The arguments are those after the command's name. Returns the exit status.
int RunMetrics(const QStringList& arguments);
