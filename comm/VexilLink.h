#pragma once
// Reading the parameter stick's image over its virtual serial port: the
// stick answers its own request (function 0x66) only, so the blocks are sent
// and checked here rather than by the link engine's Modbus transactions.

#include "VexilImage.h"

#include <QByteArray>
#include <QString>
#include <functional>

class Link_Engine;
struct comm_setup_record;

namespace vexil {

// Empty when the settings can reach the stick; else why not (the stick is
// read over a serial port only).
QString Medium_Refusal(const comm_setup_record &setup);

// Reads one block on the open serial link. A failed request is sent again
// four times without a word, then the error dialog (Retry, Abort) follows
// every further failure; Abort gives false.
bool Read_Vexil_Block(Link_Engine &link, const Block &block, QByteArray &data);

// Reads the whole image, block by block in schedule order; `step` after
// each block (1..39). False as soon as a block fails.
bool Read_Vexil_Image(Link_Engine &link, QByteArray &image, const std::function<void(int)> &step = {});

extern const QString No_Answer_Message;

} // namespace vexil
