#!/usr/bin/python3
# SPDX-License-Identifier: Unlicense
# Reads the Quobble window as a screen reader does, through AT-SPI, and prints one line per part that shows
# something: "ROLE|NAME|DESCRIPTION|VALUE|LABELLED-BY". Used by e2e_atspi.sh.
import sys

import pyatspi


def parts(node):
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None:
            continue
        yield child
        yield from parts(child)


def labelled_by(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return ",".join(names)


def value_of(node):
    try:
        return "%g" % node.queryValue().currentValue
    except NotImplementedError:
        return ""


for application in pyatspi.Registry.getDesktop(0):
    if application is not None and application.name == "Quobble":
        for part in parts(application):
            role = part.getRoleName()
            if role in ("label", "push button", "progress bar", "dialog", "table cell"):
                print("|".join([role, part.name, part.description, value_of(part), labelled_by(part)]))
        sys.exit(0)
print("no application named Quobble on the accessibility bus", file=sys.stderr)
sys.exit(1)
