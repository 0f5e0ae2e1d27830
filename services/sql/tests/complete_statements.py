# Reads SQL texts, one a line with the two characters "\n" standing for a
# line break (the texts hold no other backslash), and prints for each
# whether python3's sqlite3 module finds it complete: "1" or "0".
import sqlite3
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    for line in f.read().split("\n")[:-1]:
        print(1 if sqlite3.complete_statement(line.replace("\\n", "\n")) else 0)
