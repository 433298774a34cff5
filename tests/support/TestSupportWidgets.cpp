// SPDX-License-Identifier: GPL-3.0-or-later
// The widget tests' precompiled headers are built with this unit.
