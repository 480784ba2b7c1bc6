#pragma once
// Holds the user's input back while a background poll of the drive waits for
// its reply: the wait lets events run, and a command started from within it
// would begin a second transaction on the link. Nothing is lost, reordered or
// sent astray: what came meanwhile is handed on once the poll is over as the
// window system would have handed it on then, one event at a time, keys to
// where the focus is at that moment and the pointer to the window under it,
// each once what the one before started has happened (the click of a button
// its letter pressed, the focus of a window it opened).

class Input_Hold {
public:
    Input_Hold();
    ~Input_Hold();
    Input_Hold(const Input_Hold &) = delete;
    Input_Hold &operator=(const Input_Hold &) = delete;
};
