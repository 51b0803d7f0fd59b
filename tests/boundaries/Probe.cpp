// One header, included alone: whether the probe's target sees it is what the probe tells.
#include HC_PROBE_HEADER
