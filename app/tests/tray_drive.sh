#!/usr/bin/env bash
# Runs tray_drive.py in an X server of its own with a session bus of its own (the accessibility
# bus starts on it when the app asks). Arguments go to tray_drive.py.
set -euo pipefail
# A harness's accessibility bus would keep Qt from registering on this display's own.
unset AT_SPI_BUS_ADDRESS
exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
  dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/tray_drive.py" "$@"
