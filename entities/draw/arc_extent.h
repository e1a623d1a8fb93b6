// Exact boxes of circular and elliptic arcs, and the length of an elliptic
// arc by adaptive 9-point Newton–Cotes integration of the ellipse's speed
// hypot(a·sin t, b·cos t) over its eccentric angles.
//
//   ArcBoundingBox          box of a circular arc (full circle when its ends
//                           coincide within 1e-6)
//   EllipticArcBoundingBox  box of an elliptic arc
//   EllipticArcLength       length in mm; a whole ellipse when its ends are
//                           exactly equal (a quarter integrated, times 4)
//   NewtonCotes9, IntegrateAdaptive, EllipseSpeed, InstallIntegrand
//                           the integrator
#pragma once

#include "geometry/dvt2d.h"

class CKRVArc;
class CKRVEarc;

void ArcBoundingBox(const CKRVArc& arc, DBox& box);
void EllipticArcBoundingBox(const CKRVEarc& arc, DBox& box);
double EllipticArcLength(const CKRVEarc& arc);

struct EllipseSpeedParams {
    tagDVT2D centre;
    double a = 0.0;
    double b = 0.0;
};
double EllipseSpeed(double t, const EllipseSpeedParams& params);
// Over the integrand installed last (EllipticArcLength installs the
// ellipse's speed); the count of its evaluations since.
void InstallIntegrand(double (*f)(double, const EllipseSpeedParams&),
                      const EllipseSpeedParams& params);
long IntegrandEvaluations();
double NewtonCotes9(double a, double b);
// Halves at most kMaxIntegrationDepth times down any branch.
constexpr int kMaxIntegrationDepth = 40;
double IntegrateAdaptive(double a, double b, double tolerance, double whole, int depth = 0);
