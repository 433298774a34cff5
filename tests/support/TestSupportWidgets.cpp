// SPDX-License-Identifier: Unlicense
// The widget tests' precompiled headers are built with this unit.
