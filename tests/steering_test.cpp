// Steering toward an objective: directions, their frames and the walk.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Vexlet.h"

namespace {

// Checks how a Vexlet steers toward its objective on a screen whose y grows downward. F_Direction
// turns position and objective into an angle and keeps it in m_Angle, Orientation maps an angle to
// one of n equal sectors in m_Frame, Mvt updates both as it takes a step of m_VelR, and End_Mvt
// tells whether a sprite has arrived. Angles run clockwise from kUp through 0 (right), kDown and
// kLeft almost to kLargest, so frame 0 begins at straight up. The constants are rounded to float
// because several tests compare directions exactly.
const float kUp = static_cast<float>(-1.5707963);
const float kDown = static_cast<float>(1.5707963);
const float kLeft = static_cast<float>(3.1415926);
const float kLargest = static_cast<float>(3.1415926 + 1.5707963);

// A sprite at (x, y) with its objective at (objX, objY).
struct At : Vexlet {
    // Leaves speed and frame count as Vexlet's constructor sets them; the tests that don't assign
    // them rely on both being zero.
    At(float x, float y, int objX, int objY) {
        SetPos(x, y);
        SetObjective(objX, objY);
    }
};

// The frame is the whole part of (dir + pi/2) / (2 pi / 8). Up and left by (-10, -11) is about
// 3.97 rad, quotient 7.06, frame 7; by (-10, -9) it is about 3.87, quotient 6.93, frame 6.
TEST(Steering, DirectionsAndTheirFramesAmongEight) {
    const struct {
        const char* what;
        float x, y;
        int objX, objY;
        float dir;  // NAN: only the frame is checked
        int frame;
    } cases[] = {
        {"right", 100, 100, 200, 100, 0.0f, 2},
        {"below: just under 4", 100, 100, 100, 200, kDown, 3},
        {"left: just under 6", 100, 100, 0, 100, kLeft, 5},
        {"above", 100, 100, 100, 0, kUp, 0},
        {"far above, a pixel left", 100, 1000, 99, 0, NAN, 7},
        {"far above, a pixel right", 100, 1000, 101, 0, NAN, 0},
        {"down and right", 0, 0, 10, 10, NAN, 3},
        {"up and left, steep", 0, 0, -10, -11, NAN, 7},
        {"up and left, shallow", 0, 0, -10, -9, NAN, 6},
        // An int objective beyond float precision is still compared exactly.
        {"one past 2^24", 16777216.0f, 0, 16777217, 0, 0.0f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        At v(c.x, c.y, c.objX, c.objY);
        const float dir = v.F_Direction();
        EXPECT_EQ(v.m_Angle, dir);
        // NAN equals nothing, itself included, so the marker needs isnan rather than a comparison.
        if (!std::isnan(c.dir)) {
            EXPECT_EQ(dir, c.dir);
        }
        v.Orientation(dir, 8);
        EXPECT_EQ(v.m_Frame, c.frame);
    }
}

// One pixel sideways in 1000 is about 0.001 rad, so the two directions sit at opposite ends of the
// range although the objectives are two pixels apart.
TEST(Steering, FarAboveDirectionsLieJustInsideTheRange) {
    At left(100, 1000, 99, 0);
    const float l = left.F_Direction();
    EXPECT_LT(l, kLargest);
    EXPECT_GT(l, kLargest - 0.01f);
    At right(100, 1000, 101, 0);
    const float r = right.F_Direction();
    EXPECT_GT(r, kUp);
    EXPECT_LT(r, kUp + 0.01f);
}

// Angles below kUp must round down, not toward zero: -1.6 among 8 gives a quotient near -0.04,
// hence sector -1, which wraps to 7.
TEST(Steering, SectorsOfOrientation) {
    const struct {
        float dir;
        short nbPos;
        int frame;  // -1: m_Frame stays as it was (42)
    } cases[] = {
        {kLargest, 8, 0},  // the quotient just reaches 8 and wraps
        {kUp, 8, 0},
        {0.0f, 4, 1},
        {kLeft, 1, 0},
        {-1.6f, 8, 7},  // just left of straight up: the last sector, not the first
        {-3.0f, 8, 6},  // left and a little up
        {-1.768f, 24, 23},
        {4.515f, 24, 23},  // the same direction a turn later
        {1e6f, 8, -2},     // far out but convertible: some sector in range
        {kUp, 0, -1},
        {kUp, -3, -1},
        {-1e30f, 8, -1},
        {1e30f, 8, -1},
        {std::numeric_limits<float>::quiet_NaN(), 8, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "dir " << c.dir << " among " << c.nbPos);
        Vexlet v;
        // 42 is beyond every sector tested here (at most 23), so finding it afterwards proves that
        // m_Frame was not written.
        v.m_Frame = 42;
        v.Orientation(c.dir, c.nbPos);
        if (c.frame == -2) {
            EXPECT_GE(v.m_Frame, 0);
            EXPECT_LT(v.m_Frame, c.nbPos);
        } else {
            EXPECT_EQ(v.m_Frame, c.frame < 0 ? 42 : c.frame);
        }
    }
}

// At speed 2 with the objective 10 away, the step from 6 to 8 is taken because 4 remain; at 8 just
// 2 remain, which is not more than a step, so further calls change nothing.
TEST(Steering, WalksComeToRestWithinOneStep) {
    const struct {
        const char* what;
        float x, y;
        int objX, objY;
        float expected[6][2];  // position after each Mvt
        int frame;
    } walks[] = {
        {"right", 0, 0, 10, 0, {{2, 0}, {4, 0}, {6, 0}, {8, 0}, {8, 0}, {8, 0}}, 2},
        {"down", 100, 0, 100, 10, {{100, 2}, {100, 4}, {100, 6}, {100, 8}, {100, 8}, {100, 8}}, 3},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(w.what);
        At v(w.x, w.y, w.objX, w.objY);
        v.m_VelR = 2.0f;
        for (const auto& p : w.expected) {
            v.Mvt(8);
            EXPECT_FLOAT_EQ(v.m_PosX, p[0]);
            EXPECT_FLOAT_EQ(v.m_PosY, p[1]);
            EXPECT_EQ(v.m_Frame, w.frame);
        }
        // Rest is not arrival: the sprite stops at 8, and End_Mvt wants the objective's exact
        // position, 10.
        EXPECT_EQ(v.End_Mvt(&v), SDL_FALSE);
    }
}

// One axis farther than a step is enough: (1, 5) at speed 2 moves although x is within reach.
TEST(Steering, StepsOnlyWhenMoreThanAStepAway) {
    const struct {
        const char* what;
        int objX, objY;
        float velR;
        bool moves;
    } cases[] = {
        {"exactly one step away", 2, 0, 2.0f, false},
        {"just more than one step", 3, 0, 2.0f, true},
        {"on the objective, no speed", 0, 0, 0.0f, false},
        {"far on y only", 1, 5, 2.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        At v(0, 0, c.objX, c.objY);
        v.m_VelR = c.velR;
        // Frame and angle start at impossible values, so that a call without a step is seen to
        // leave the facing alone as well as the position.
        v.m_Frame = 42;
        v.m_Angle = 42.0f;
        v.Mvt(8);
        EXPECT_EQ(v.m_PosX != 0.0f || v.m_PosY != 0.0f, c.moves);
        EXPECT_EQ(v.m_Frame != 42, c.moves);
        EXPECT_EQ(v.m_Angle != 42.0f, c.moves);
    }
}

TEST(Steering, OnTheObjectiveTheDirectionIsUp) {
    At v(7, 9, 7, 9);
    EXPECT_EQ(v.F_Direction(), kUp);
    EXPECT_EQ(v.m_Angle, kUp);
}

// Zero speed still turns, since a distance of 10 is more than a step of 0. A negative speed passes
// the same test and moves away by 2 a call, while the frame keeps facing the objective.
TEST(Steering, ZeroSpeedTurnsAndNegativeSpeedBacksAway) {
    At turn(0, 0, 0, 10);
    turn.Mvt(8);
    EXPECT_EQ(turn.m_PosX, 0.0f);
    EXPECT_EQ(turn.m_PosY, 0.0f);
    EXPECT_EQ(turn.m_Angle, kDown);
    EXPECT_EQ(turn.m_Frame, 3);

    At back(0, 0, 10, 0);
    back.m_VelR = -2.0f;
    back.Mvt(8);
    back.Mvt(8);
    EXPECT_FLOAT_EQ(back.m_PosX, -4.0f);
    EXPECT_EQ(back.m_Frame, 2);
}

TEST(Steering, MvtZeroUsesTheLowBitsOfNbFrame) {
    At v(0, 0, 0, -10);  // straight up: frame 0 of any count
    v.m_VelR = 1.0f;
    v.SetObjective(-10, 0);  // left
    // 65544 cut to 16 bits is 8, so left gives frame 5; with 4 directions its quotient is just
    // under 3, so frame 2.
    v.m_NbFrame = 65536 + 8;
    v.Mvt(0);
    EXPECT_EQ(v.m_Frame, 5);
    v.m_NbFrame = 4;
    v.Mvt(0);
    EXPECT_EQ(v.m_Frame, 2);

    // No directions at all: the sprite steps but keeps its frame.
    At none(0, 0, 10, 0);
    none.m_VelR = 1.0f;
    none.m_Frame = 42;
    none.Mvt(0);
    EXPECT_FLOAT_EQ(none.m_PosX, 1.0f);
    EXPECT_EQ(none.m_Frame, 42);
}

// A NaN on either axis makes the direction fall back to up and stops Mvt altogether, even though
// the other axis is 50 away.
TEST(Steering, PositionThatIsNotANumber) {
    for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(axis == 0 ? "x" : "y");
        At v(0, 0, 50, 50);
        (axis == 0 ? v.m_PosX : v.m_PosY) = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(v.F_Direction(), kUp);
        v.m_VelR = 1.0f;
        v.m_Frame = 42;
        // Only the sound axis can be compared, because the NaN would fail any equality check.
        const float other = axis == 0 ? v.m_PosY : v.m_PosX;
        v.Mvt(8);
        EXPECT_EQ(axis == 0 ? v.m_PosY : v.m_PosX, other);
        EXPECT_EQ(v.m_Frame, 42);
    }
}

// The receiver's own position and objective play no part. Arrival takes exact equality on both
// axes: even the next float after 10 counts as not there, and a null argument gives SDL_FALSE.
TEST(Steering, EndMvtReportsTheArgumentsArrival) {
    At self(0, 0, 100, 100);
    const struct {
        float x, y;
        SDL_bool arrived;
    } cases[] = {
        {10.0f, 5.0f, SDL_TRUE},
        {10.5f, 5.0f, SDL_FALSE},
        {std::nextafter(10.0f, 11.0f), 5.0f, SDL_FALSE},
        {10.0f, 4.0f, SDL_FALSE},
    };
    for (const auto& c : cases) {
        At other(c.x, c.y, 10, 5);
        EXPECT_EQ(self.End_Mvt(&other), c.arrived) << c.x << "," << c.y;
    }
    EXPECT_EQ(self.End_Mvt(&self), SDL_FALSE);
    EXPECT_EQ(self.End_Mvt(nullptr), SDL_FALSE);
}

}  // namespace
