"""chown OWNER:GROUP FILE: recorded only (the build machine has no group wheel)."""
import simlib


def main():
    simlib.start()
