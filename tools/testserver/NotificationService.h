#pragma once
// A fake org.freedesktop.Notifications service on the session bus that DBUS_SESSION_BUS_ADDRESS
// names (the tests' own bus, never the developer's desktop). It prints one line per call and
// takes commands from standard input.
//
// Output: "READY" once the bus name is ours (in the "absent" mode once connected), then for every
// Notify "NOTIFY <id> app=<app name> summary=<summary> body=<body> actions=<keys>", and "CLICK <id>"
// for each ActionInvoked it emits.
// Input lines: "click <id>" emits ActionInvoked(id, "default") and NotificationClosed;
// "click-last" does so for the last id; end of input ends the service.
// Modes: "answer" (the default), "click" (answers and clicks every notification at once), "silent"
// (owns the name, never answers a call), "absent" (never takes the name).
#include <string>

// Runs until standard input ends; 0, or 1 when the bus cannot be reached, 2 for a bad mode.
int RunNotificationService(const std::string& c_strMode);
