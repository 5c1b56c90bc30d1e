// The heading from one point to another that the chase draws a car in, as its tests work it out
// apart from the class: the nearest of eight, 0 to 7, clockwise from straight up.
#ifndef VEXLET_TEST_CHASE_SECTOR_H
#define VEXLET_TEST_CHASE_SECTOR_H

#include <cmath>

inline int NearestHeading(double x0, double y0, double x1, double y1) {
    double degrees = std::atan2(x1 - x0, y0 - y1) * 180.0 / std::acos(-1.0);
    if (degrees < 0) degrees += 360.0;
    return static_cast<int>(std::floor(degrees / 45.0 + 0.5)) % 8;
}

#endif
