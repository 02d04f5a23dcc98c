#include "core/model/observable.h"
