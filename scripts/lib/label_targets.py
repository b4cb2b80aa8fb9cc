#!/usr/bin/env python3
"""Prints the test binaries (build targets) whose tests carry one of the given ctest labels.

Usage: label_targets.py <configured build dir> <label>...

Read from the test files CMake writes at configure time, so it works before anything is
built: a test found by GoogleTest discovery is known there by its binary and its
properties, a test registered whole by its command line. A binary's target is named as the
binary itself (every test binary of the tree is). The programs a test binary starts are
its build dependencies and come with it.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^include\("([^"]+_include\.cmake)"\)', re.M)
ADD_TEST = re.compile(r'^add_test\(\[=\[([^\]]+)\]=\]((?: "[^"]*")+)\)', re.M)
TEST_LABELS = re.compile(
    r'^set_tests_properties\(\[=\[([^\]]+)\]=\] PROPERTIES .*? LABELS "([^"]*)"', re.M)
DISCOVERED_BINARY = re.compile(r'TEST_EXECUTABLE \[==\[([^\]]+)\]==\]')
DISCOVERED_PROPERTIES = re.compile(r'TEST_PROPERTIES \[==\[([^\]]*)\]==\]')
# The test properties kmv_add_gtest passes to discovery; the labels run up to the next one.
PROPERTY_KEYS = {"ENVIRONMENT", "TIMEOUT", "LABELS", "WORKING_DIRECTORY", "RUN_SERIAL"}


def discovered_labels(properties):
    items = properties.split(";")
    labels = []
    if "LABELS" in items:
        for item in items[items.index("LABELS") + 1:]:
            if item in PROPERTY_KEYS:
                break
            labels.append(item)
    return labels


def binaries_by_label(build_dir):
    build_dir = os.path.realpath(build_dir)
    found = []  # (binary path, labels)
    for root, _, files in os.walk(build_dir):
        if "CTestTestfile.cmake" not in files:
            continue
        with open(os.path.join(root, "CTestTestfile.cmake"), encoding="utf-8") as f:
            text = f.read()
        for include in INCLUDE.findall(text):
            if not os.path.exists(include):
                continue
            with open(include, encoding="utf-8") as f:
                script = f.read()
            binary = DISCOVERED_BINARY.search(script)
            properties = DISCOVERED_PROPERTIES.search(script)
            if binary and properties:
                found.append((binary.group(1), discovered_labels(properties.group(1))))
        labels = {name: value.split(";") for name, value in TEST_LABELS.findall(text)}
        for name, command in ADD_TEST.findall(text):
            args = re.findall(r'"([^"]*)"', command)
            # The binary is the first argument built in this tree (a launcher may precede it).
            binary = next((a for a in args if os.path.isabs(a) and
                           os.path.realpath(a).startswith(build_dir + os.sep)), None)
            if binary:
                found.append((binary, labels.get(name, [])))
    return found


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    wanted = set(sys.argv[2:])
    targets = sorted({os.path.basename(binary)
                      for binary, labels in binaries_by_label(sys.argv[1])
                      if wanted.intersection(labels)})
    if not targets:
        sys.stderr.write("no test binary carries the labels: %s\n" % " ".join(sorted(wanted)))
        return 1
    print("\n".join(targets))
    return 0


if __name__ == "__main__":
    sys.exit(main())
