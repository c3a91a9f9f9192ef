/*
 * Tries sizes one point at a time from the largest, and returns minPt unmeasured when nothing
 * larger fits.
 */
#include "core/show/sheetpage.h"

int fittingSize(const QString &text, double widthMm, int maxPt, int minPt)
{
    for (int size = maxPt; size > minPt; --size) {
        if (text.size() * characterWidthMm(size) <= widthMm)
            return size;
    }
    return minPt;
}
