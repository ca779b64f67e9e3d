/*
 * Counts GDAL's failures between the push of a handler and its pop.
 */
#include "outputs/gdal_errors.h"

#include <cpl_error.h>

namespace liaison {

namespace {

void countFailure(CPLErr level, CPLErrorNum, const char*) {
  if (level >= CE_Failure) ++*static_cast<int*>(CPLGetErrorHandlerUserData());
}

}  // namespace

GdalErrors::GdalErrors() { CPLPushErrorHandlerEx(countFailure, &failures_); }

// Pops the top handler, so instances must end in reverse order.
GdalErrors::~GdalErrors() { CPLPopErrorHandler(); }

}  // namespace liaison
