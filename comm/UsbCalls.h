/*
 * The same arrangement as the udev header, for libusb: each macro below sends a libusb function
 * name through K9_LAZY on k9lazy::Usb. libusb.h is included first so its declarations are not
 * rewritten. A libusb function missing from this list calls the symbol directly.
 */
#pragma once
// libusb, opened when the link first looks for a USB drive.

#include "LazyLibrary.h"

#include <libusb.h>

namespace k9lazy {
// The file name comes from K9_SONAME_USB; the text names the library in readable form.
inline const TLibrary Usb{K9_SONAME_USB, "the USB library"};
}

#define libusb_bulk_transfer K9_LAZY(k9lazy::Usb, libusb_bulk_transfer)
#define libusb_claim_interface K9_LAZY(k9lazy::Usb, libusb_claim_interface)
#define libusb_clear_halt K9_LAZY(k9lazy::Usb, libusb_clear_halt)
#define libusb_close K9_LAZY(k9lazy::Usb, libusb_close)
#define libusb_exit K9_LAZY(k9lazy::Usb, libusb_exit)
#define libusb_free_device_list K9_LAZY(k9lazy::Usb, libusb_free_device_list)
#define libusb_get_device_descriptor K9_LAZY(k9lazy::Usb, libusb_get_device_descriptor)
#define libusb_get_device_list K9_LAZY(k9lazy::Usb, libusb_get_device_list)
#define libusb_init K9_LAZY(k9lazy::Usb, libusb_init)
#define libusb_open_device_with_vid_pid K9_LAZY(k9lazy::Usb, libusb_open_device_with_vid_pid)
#define libusb_release_interface K9_LAZY(k9lazy::Usb, libusb_release_interface)
#define libusb_set_auto_detach_kernel_driver K9_LAZY(k9lazy::Usb, libusb_set_auto_detach_kernel_driver)

