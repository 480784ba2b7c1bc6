// The round gauge as it is painted: where its red pointer shows.

#include "Instruments.h"

#include <QImage>
#include <QtMath>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Red pixels of the painted gauge within the given radii (parts of the face's
// radius) in the given direction (degrees, counter-clockwise from 3 o'clock,
// give or take 20 degrees).
int Red_Pixels(const QImage &image, double directionDeg, double fromRadius, double toRadius)
{
    const QPointF c(image.width() / 2.0, image.height() / 2.0);
    const double r = (std::min(image.width(), image.height()) - 4) / 2.0;
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double dx = x + 0.5 - c.x(), dy = c.y() - (y + 0.5);
            const double dist = std::hypot(dx, dy) / r;
            double diff = std::fabs(std::remainder(qRadiansToDegrees(std::atan2(dy, dx)) - directionDeg, 360.0));
            if (dist < fromRadius || dist > toRadius || diff > 20)
                continue;
            const QColor p = image.pixelColor(x, y);
            if (p.red() > 150 && p.green() < 90 && p.blue() < 90)
                ++red;
        }
    return red;
}

// A gauge at its minimum, whether it shows a signal or none: the red pointer
// points at the start of the scale (lower left) and nothing red points
// anywhere else from the hub (such as at two thirds of the scale, upper right).
TEST(AnalogGauge, ANeedleAtItsMinimumPointsAtTheStartOfTheScaleOnly)
{
    struct Case {
        const char *name;
        double minimum, maximum, value;
    };
    const Case cases[] = {
        {"no signal selected", 0, 0, 0},
        {"a signal at its minimum", 0, 10, 0},
        {"a signal below its minimum", 0, 60, -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TAnalogGauge gauge;
        gauge.resize(204, 204);
        gauge.Set_Range(c.minimum, c.maximum);
        gauge.Set_Value(c.value);
        QImage image(gauge.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        gauge.render(&image);
        EXPECT_GT(Red_Pixels(image, 225, 0.2, 0.6), 50) << "the pointer at the start of the scale";
        EXPECT_EQ(Red_Pixels(image, 45, 0.07, 0.6), 0) << "nothing red toward two thirds of the scale";
    }
}

} // namespace
