#!/usr/bin/env python3
"""Names every skipped test with its reason and fails when there is one.

Reads ctest's JUnit report (ctest --output-junit FILE.xml) or a GoogleTest program's own output
(any other file). ctest counts a GoogleTest skip as passed, and its summary gives no reason: the
reason is in the test's output, after GoogleTest's "Skipped" line.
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


def from_junit(path):
    skipped = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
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


def from_gtest_output(path):
    with open(path, encoding="utf-8", errors="replace") as output:
        return sorted(gtest_reasons(output.read()).items())


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} CTEST_JUNIT.xml|GTEST_OUTPUT")
    path = sys.argv[1]
    if not os.path.exists(path):
        sys.exit(f"skipped tests: no test report at {path}")
    skipped = from_junit(path) if path.endswith(".xml") else from_gtest_output(path)
    for name, reason in skipped:
        print(f"skipped: {name}: {reason}")
    if skipped:
        print(f"{len(skipped)} test(s) skipped; a skipped test fails the run", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
