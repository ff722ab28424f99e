// Sphere against a derived mesh store: does a sphere touch it, and where must its centre go so
// it no longer sinks in. Triangles are one-sided: only a centre strictly in front of a
// triangle's plane (the side its Normal points to, clockwise winding) can touch it, and a push
// always moves the centre along that normal.
//
// Boundary rules, shared by every query here:
// - an object is examined only when the distance from its Centre to the sphere centre is
//   <= Radius + R (NaN skips the object);
// - a triangle is tested only when the centre is strictly in front (distance > 0; NaN skips)
//   and strictly nearer than R (distance < R: a sphere exactly R away does not touch);
// - it is touched when the centre projected onto its plane is inside (edges and vertices
//   inclusive), or strictly within R / 2 of an edge.
#pragma once

#include "geometry/MeshStore.h"
#include "geometry/VectorMath.h"

// Edge-side test in double precision: true when no edge of the triangle has p on its outer side,
// judged against the normal n = (b - a) x (c - a), so either winding works. Points on an edge or
// a corner count as inside; a NaN anywhere is outside, and so is every point of a triangle
// without area (n = 0). p is taken to lie in the triangle's plane; a point off it is judged by
// where it projects along n.
bool PointInTriangle(const TVector3& p, const TVector3& a, const TVector3& b, const TVector3& c);

// q is a sphere centre projected onto the triangle's plane: inside the triangle, or strictly
// within R / 2 (half the radius, not the radius) of one of its edges.
bool SphereTouchesTriangle(const TVector3& a, const TVector3& b, const TVector3& c, const TVector3& q,
                           float R);

// Pushes `position` (the sphere centre; the store's object space sits at `offset` in the world)
// out of every triangle it sinks into, in triangle order, each later triangle seeing the moved
// centre. True when any triangle pushed.
bool SlideSphere(const TRender& store, TVector3& position, const TVector3& offset, float R);

// True when the sphere at `position` touches any triangle; nothing is written.
bool SphereContact(const TRender& store, const TVector3& position, const TVector3& offset, float R);

// The same two queries by visiting every triangle. SlideSphere and SphereContact read only the
// triangles the collision grid offers, and give results and positions identical to these,
// bit for bit; these stay as the reference they are tested against.
bool SlideSphereScan(const TRender& store, TVector3& position, const TVector3& offset, float R);
bool SphereContactScan(const TRender& store, const TVector3& position, const TVector3& offset, float R);
