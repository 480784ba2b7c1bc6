#pragma once
// Collects the URLs the program hands to the desktop instead of opening them.

#include "uLink.h"

#include <QList>
#include <QUrl>

struct Opened_Urls {
    QList<QUrl> Urls;
    std::function<bool(const QUrl &)> saved = TLink::Open_Url;
    Opened_Urls()
    {
        TLink::Open_Url = [this](const QUrl &u) {
            Urls << u;
            return true;
        };
    }
    ~Opened_Urls() { TLink::Open_Url = saved; }
    Opened_Urls(const Opened_Urls &) = delete;
    Opened_Urls &operator=(const Opened_Urls &) = delete;
};
