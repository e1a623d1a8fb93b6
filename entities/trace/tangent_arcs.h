// Circles by tangency to whole elements (lines and construction lines as
// infinite lines, arcs as circles, elliptic arcs as ellipses, splines):
//
//   ArcRadiusPointTangentCircle / Line / Ellipse / Nurbs
//                    radius R, through P, tangent to one element
//   ArcRadiusTangentTwoCurves, FilletLineLine, FilletLineCircle,
//   FilletCircleCircle
//                    radius R, tangent to two elements (a fillet)
//   ArcTwoPointsTangentCircle / Line / Ellipse / Nurbs / Curve
//                    through P1 and P2, tangent to one element
//   ArcPointTangentTwoCurves, TouchingCirclesArc
//                    through P, tangent to two elements
//   ArcTangentThreeCurves
//                    tangent to three elements
//
// Each starts from one or two centres built from the given points and
// repeats: the tangent point on each element becomes the element's foot
// seen from the current centre (near or far, chosen once per element),
// and the centre is corrected, until it stops moving. Closed forms serve
// line and circle pairs. Picks K choose among solutions; Q or T0 is the
// caller's first tangent point on the element. Every member returns 1
// with a centre (and the radius where none is given), or 0.
#pragma once

#include "geometry/dvt2d.h"

class CKRsVt;

int ArcRadiusPointTangentCircle(double r, tagDVT2D k, tagDVT2D p, tagDVT2D q, const CKRsVt& e,
                                tagDVT2D& centre);
int ArcRadiusPointTangentLine(double r, tagDVT2D k, tagDVT2D p, tagDVT2D q, const CKRsVt& line,
                              tagDVT2D& centre);
int ArcRadiusPointTangentEllipse(double r, tagDVT2D k, tagDVT2D p, tagDVT2D q, const CKRsVt& e,
                                 tagDVT2D& centre);
int ArcRadiusPointTangentNurbs(double r, tagDVT2D k, tagDVT2D p, tagDVT2D q, const CKRsVt& curve,
                               tagDVT2D& centre);

int ArcRadiusTangentTwoCurves(double r, tagDVT2D k1, tagDVT2D k2, const CKRsVt& e1,
                              const CKRsVt& e2, tagDVT2D& centre);
int FilletLineLine(const CKRsVt& l1, const CKRsVt& l2, tagDVT2D k1, tagDVT2D k2, double r,
                   tagDVT2D& centre);
int FilletLineCircle(const CKRsVt& line, const CKRsVt& circle, tagDVT2D kl, tagDVT2D kc, double r,
                     tagDVT2D& centre);
int FilletCircleCircle(const CKRsVt& c1, const CKRsVt& c2, tagDVT2D k1, tagDVT2D k2, double r,
                       tagDVT2D& centre);

int ArcTwoPointsTangentCircle(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                              tagDVT2D& centre, double& radius);
int ArcTwoPointsTangentLine(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                            tagDVT2D& centre, double& radius);
int ArcTwoPointsTangentEllipse(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                               tagDVT2D& centre, double& radius);
int ArcTwoPointsTangentNurbs(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                             tagDVT2D& centre, double& radius);
int ArcTwoPointsTangentCurve(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                             tagDVT2D& centre, double& radius);

int ArcPointTangentTwoCurves(tagDVT2D k1, tagDVT2D k2, tagDVT2D p, const CKRsVt& e1,
                             const CKRsVt& e2, tagDVT2D& centre, double& radius);
// 1, 0, or −1 when the circles do not touch (or P lies on their centre line).
int TouchingCirclesArc(tagDVT2D p, const CKRsVt& c1, const CKRsVt& c2, double& radius,
                       tagDVT2D& centre);
int ArcTangentThreeCurves(tagDVT2D k1, tagDVT2D k2, tagDVT2D k3, const CKRsVt& e1, const CKRsVt& e2,
                          const CKRsVt& e3, tagDVT2D& centre, double& radius);
