// The heading an example draws a car in: the one nearest its direction of travel.
#ifndef VEXLET_DEMO_HEADING_H
#define VEXLET_DEMO_HEADING_H

#include "Vexlet.h"

namespace demo {

// The heading (0 to headings - 1, clockwise from straight up) nearest the direction in v.m_Angle,
// which Mvt and F_Direction leave there; v.m_Frame is left as it was. Orientation gives the sector
// that starts at each heading, so that straight down falls just short of heading 4 among eight
// and shows 3: half a sector more makes its answer the nearest heading.
inline int NearestHeading(Vexlet& v, int headings) {
    const int frame = v.m_Frame;
    const double halfSector = 3.14159265358979323846 / headings;
    v.Orientation(static_cast<float>(v.m_Angle + halfSector), static_cast<short>(headings));
    const int heading = v.m_Frame;
    v.m_Frame = frame;
    return heading;
}

}  // namespace demo

#endif
