// SPDX-License-Identifier: Unlicense
// The shared test support is headers only; this unit gives the library something to compile, and with it the
// precompiled headers every test reuses.
