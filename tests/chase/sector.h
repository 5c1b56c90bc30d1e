// The heading from one point to another that the chase draws a car in, as its tests work it out
// apart from the class: the nearest of eight, 0 to 7, clockwise from straight up; and the stretches
// of road where a car is drawn level.
#ifndef VEXLET_TEST_CHASE_SECTOR_H
#define VEXLET_TEST_CHASE_SECTOR_H

#include <cmath>

#include "layout.h"

inline int NearestHeading(double x0, double y0, double x1, double y1) {
    double degrees = std::atan2(x1 - x0, y0 - y1) * 180.0 / std::acos(-1.0);
    if (degrees < 0) degrees += 360.0;
    return static_cast<int>(std::floor(degrees / 45.0 + 0.5)) % 8;
}

// Whether a car's centre is on the middle of the top or the bottom straight, where it drives
// level: heading 2 or 6.
inline bool OnAStraight(double cx, double cy) {
    return cx > 180 && cx < 460 &&
           (std::fabs(cy - chase::kRing[1].y) < 12 || std::fabs(cy - chase::kRing[9].y) < 12);
}

#endif
