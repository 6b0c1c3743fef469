// The end of a run's value: the members still in its directory are freed.
#include "archive/run.h"

Run::~Run() { discard_members(members); }
