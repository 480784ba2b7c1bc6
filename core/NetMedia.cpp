/*
 * Reaches the program's network and serial port module, opened beside the executable, through its
 * one entry function, and lists serial ports from it, logging the reason and returning none when
 * unreachable.
 */
#include "NetMedia.h"

#include "LazyLibrary.h"

namespace k9net {

k9lazy::TLibrary Module{K9_NET_MODULE, "the network and serial port module", true};

const TMedia *Media(QString &error)
{
    const auto media = reinterpret_cast<Media_Function>(k9lazy::Symbol(Module, Media_Name, error));
    return media ? media() : nullptr;
}

QList<TPort_Info> Serial_Ports()
{
    QString error;
    if (const TMedia *media = Media(error))
        return media->Serial_Ports();
    qWarning("%s", qUtf8Printable(error));
    return {};
}

} // namespace k9net
