/*
 * Defines Compute_Overview_Row with an empty body: the row passed in is left unchanged.
 */
#include "ParameterOverviewModel.h"
void Compute_Overview_Row(int32_t, const Drive_Prm_Array &, int32_t, OverviewRow &) {}
