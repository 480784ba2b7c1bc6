/*
 * Each macro below replaces a libudev function name with K9_LAZY on the k9lazy::Udev library
 * object, so callers use the plain names while the calls go through that object. libudev.h is
 * included before the macros, so its own declarations keep the real names.
 */
#pragma once
// libudev, opened when the drive selection first watches for devices.

#include "LazyLibrary.h"

#include <libudev.h>

namespace k9lazy {
// The library file name comes from K9_SONAME_UDEV; the text is a readable name for the library.
inline const TLibrary Udev{K9_SONAME_UDEV, "the device notice library"};
}

#define udev_device_unref K9_LAZY(k9lazy::Udev, udev_device_unref)
#define udev_monitor_enable_receiving K9_LAZY(k9lazy::Udev, udev_monitor_enable_receiving)
#define udev_monitor_filter_add_match_subsystem_devtype K9_LAZY(k9lazy::Udev, udev_monitor_filter_add_match_subsystem_devtype)
#define udev_monitor_get_fd K9_LAZY(k9lazy::Udev, udev_monitor_get_fd)
#define udev_monitor_new_from_netlink K9_LAZY(k9lazy::Udev, udev_monitor_new_from_netlink)
#define udev_monitor_receive_device K9_LAZY(k9lazy::Udev, udev_monitor_receive_device)
#define udev_monitor_unref K9_LAZY(k9lazy::Udev, udev_monitor_unref)
#define udev_new K9_LAZY(k9lazy::Udev, udev_new)
#define udev_unref K9_LAZY(k9lazy::Udev, udev_unref)
