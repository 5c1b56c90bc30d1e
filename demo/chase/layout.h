// The chase example's ground plan, shared by the program, the tool that draws its ground and the
// tests: the window, the road loop, the waypoints on it and the obstacles.
#ifndef VEXLET_CHASE_LAYOUT_H
#define VEXLET_CHASE_LAYOUT_H

#include <cmath>

namespace chase {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The road's centre line is a rounded rectangle around the window's centre.
constexpr int kRoadHalfW = 240;  // half the centre line's width and height
constexpr int kRoadHalfH = 160;
constexpr int kRoadCorner = 60;     // radius of its corners
constexpr int kRoadHalfWidth = 30;  // half the road's width

constexpr int kCarSize = 32;       // frames of the car sheet
constexpr int kObstacleSize = 24;  // frames of the obstacle sheet: a cone, a barrel, a rock
constexpr int kObstacleFrames = 3;

struct Spot {
    int x, y;
};

// Points on the road's centre line, in order around the loop; the computer cars drive from one to
// the next. Straight lines between neighbours stay on the road.
constexpr Spot kRing[] = {{140, 80},  {320, 80},  {500, 80},  {542, 98},  {560, 140}, {560, 240},
                          {560, 340}, {542, 382}, {500, 400}, {320, 400}, {140, 400}, {98, 382},
                          {80, 340},  {80, 240},  {80, 140},  {98, 98}};
constexpr int kRingSize = sizeof kRing / sizeof kRing[0];

// Where the computer cars start: far apart on the loop.
constexpr int kCarStarts[] = {0, 2, 8, 10};
constexpr int kComputerCars = sizeof kCarStarts / sizeof kCarStarts[0];

// The player's car starts at the centre, facing up.
constexpr Spot kPlayerStart{kWidth / 2 - kCarSize / 2, kHeight / 2 - kCarSize / 2};

struct Obstacle {
    int frame, x, y;  // frame of the obstacle sheet, top-left corner
};

// Three inside the loop, two on the road where the computer cars meet them.
constexpr Obstacle kObstacles[] = {
    {0, 308, 140}, {1, 180, 280}, {2, 430, 170}, {1, 548, 228}, {2, 68, 228}};
constexpr int kObstacleCount = sizeof kObstacles / sizeof kObstacles[0];

// The signed distance from (x, y) to the road's centre line: negative inside the loop.
inline double FromCentreLine(double x, double y) {
    const double qx =
        (x < kWidth / 2.0 ? kWidth / 2.0 - x : x - kWidth / 2.0) - (kRoadHalfW - kRoadCorner);
    const double qy =
        (y < kHeight / 2.0 ? kHeight / 2.0 - y : y - kHeight / 2.0) - (kRoadHalfH - kRoadCorner);
    const double ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
    const double inside = qx > qy ? (qx < 0 ? qx : 0) : (qy < 0 ? qy : 0);
    return std::sqrt(ox * ox + oy * oy) + inside - kRoadCorner;
}

}  // namespace chase

#endif
