#include "platform/desktop/status_notifier_item.h"

#include <gtest/gtest.h>

#include <QImage>

namespace kestrune {
namespace {

TEST(StatusNotifierItem, PixelsGoOutInNetworkByteOrder) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0xff));
    image.setPixel(1, 0, qRgba(0xaa, 0xbb, 0xcc, 0x80));
    const SniPixmap pixmap = SniPixmap::from(image);
    EXPECT_EQ(pixmap.width, 2);
    EXPECT_EQ(pixmap.height, 1);
    ASSERT_EQ(pixmap.bytes.size(), 8);
    const QByteArray expected("\xff\x11\x22\x33\x80\xaa\xbb\xcc", 8);
    EXPECT_EQ(pixmap.bytes, expected);
}

}  // namespace
}  // namespace kestrune
