/*
 * Checks two static functions on fixed inputs, with no bus connection: turning an image into
 * pixmap bytes, and finding one item in a watcher's list.
 */
#include "platform/desktop/status_notifier_item.h"

#include <gtest/gtest.h>

#include <QImage>

namespace kestrune {
namespace {

TEST(StatusNotifierItem, PixelsGoOutInNetworkByteOrder) {
    // Format_ARGB32 keeps a pixel as one native 32-bit word, so a plain memory copy on a
    // little-endian machine would give blue first and fail here.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0xff));
    // The half-transparent pixel must keep aa bb cc as they are; premultiplied colours would come
    // out smaller.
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

namespace kestrune {
namespace {

TEST(StatusNotifierItem, AWatchersListNamesTheItemByEitherBusNameWithOrWithoutItsPath) {
    const QString service = "org.kde.StatusNotifierItem-42-1", unique = ":1.7";
    struct Case {
        QStringList items;
        bool listed;
    };
    // The false rows are near misses: "-42-10" begins with "-42-1", so a prefix match is not
    // enough.
    const Case cases[] = {
        {{}, false},
        {{"org.kde.StatusNotifierItem-42-1"}, true},
        {{"org.kde.StatusNotifierItem-42-1/StatusNotifierItem"}, true},
        {{":1.9/StatusNotifierItem", ":1.7/StatusNotifierItem"}, true},
        {{":1.7"}, true},
        {{":1.7@/StatusNotifierItem"}, true},
        {{"org.kde.StatusNotifierItem-42-10"}, false},  // another item of this process
        {{":1.70/StatusNotifierItem"}, false},
        {{":1.70@/StatusNotifierItem"}, false},
        {{"org.kde.StatusNotifierItem-421-1/StatusNotifierItem"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusNotifierItem::listed(c.items, service, unique), c.listed)
            << c.items.join(',').toStdString();
    // An empty unique name must not match an empty entry.
    EXPECT_FALSE(StatusNotifierItem::listed({""}, service, ""));
}

}  // namespace
}  // namespace kestrune
