#!/usr/bin/env python3
"""Names every skipped or disabled test with its reason and fails when there is one.

Reads ctest's JUnit report (ctest --output-junit FILE.xml) or a GoogleTest program's own XML
report (--gtest_output=xml:FILE.xml). ctest counts a GoogleTest skip as passed, and its summary
gives no reason: the reason is in the test's output, after GoogleTest's "Skipped" line.
GoogleTest's plain output only counts its disabled tests; its XML report names them.
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

# "file:line: Skipped", the message, then "[  SKIPPED ] Suite.Name (N ms)".
GTEST_SKIP = re.compile(r"^[^\n]*: Skipped\n(.*?)^\[  SKIPPED \] (\S+) \(", re.MULTILINE | re.DOTALL)


def gtest_reasons(output):
    return {
        name: " ".join(message.split()) or "(no reason given)"
        for message, name in GTEST_SKIP.findall(output)
    }


def from_junit(root):
    skipped = []
    for case in root.iter("testcase"):
        marker = case.find("skipped")
        if case.get("status") not in ("notrun", "disabled") and marker is None:
            continue
        name = case.get("name")
        reasons = gtest_reasons(case.findtext("system-out") or "")
        if reasons:
            reason = "; ".join(reasons.values())
        elif case.get("status") == "disabled":
            reason = "disabled"
        elif marker is not None and marker.get("message") != "SKIP_REGULAR_EXPRESSION_MATCHED":
            reason = marker.get("message") or "not run"
        else:
            reason = "no reason in the output ctest kept; the whole output is in Testing/Temporary/LastTest.log"
        skipped.append((name, reason))
    return skipped


def from_gtest_xml(root):
    skipped = []
    for case in root.iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        marker = case.find("skipped")
        if case.get("status") == "notrun":
            skipped.append((name, "disabled"))
        elif marker is not None:
            # "file:line", then the message.
            message = (marker.get("message") or "").partition("\n")[2]
            skipped.append((name, " ".join(message.split()) or "(no reason given)"))
    return skipped


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} CTEST_JUNIT.xml|GTEST_REPORT.xml")
    path = sys.argv[1]
    if not os.path.exists(path):
        sys.exit(f"skipped tests: no test report at {path}")
    root = ElementTree.parse(path).getroot()
    # ctest's report is one <testsuite>; GoogleTest's holds one per test suite.
    skipped = from_gtest_xml(root) if root.tag == "testsuites" else from_junit(root)
    for name, reason in skipped:
        print(f"skipped: {name}: {reason}")
    if skipped:
        print(f"{len(skipped)} test(s) skipped or disabled; either fails the run", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
