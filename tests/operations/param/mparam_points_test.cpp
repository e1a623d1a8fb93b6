#include "tests/operations/param/param_fixture.h"
