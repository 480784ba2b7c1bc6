#pragma once
// Whether the desktop's session bus answers, asked on a connection of our
// own that gives up at a time limit. The keychain library connects to the
// bus on the calling thread and waits for it without a limit of its own: a
// bus whose daemon is stopped, or a socket that never speaks, would hold the
// program's window still. Ask first, and only go on when the bus answered.

#include <QString>

// Greets the bus as its clients do (its Hello answered first), then sends it
// a ping, and waits at most limitMs in all for the answers, the message
// queue of the calling thread pumped meanwhile. False with the reason, in
// plain words, when no bus answered.
bool Session_Bus_Answers(int limitMs, QString &why);
