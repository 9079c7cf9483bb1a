#!/usr/bin/python3
"""Holds the write lock of an SQLite database, as a forecasting program in the middle of a
write would: prints "PORT 0" once it holds it, and lets go after --seconds or when killed."""
import argparse
import sqlite3
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--database", required=True)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    connection = sqlite3.connect(args.database, isolation_level=None)
    connection.execute("BEGIN IMMEDIATE")
    print("PORT 0", flush=True)
    time.sleep(args.seconds)
    connection.execute("ROLLBACK")


if __name__ == "__main__":
    sys.exit(main())
