#pragma once
// Print confirmation window (being written).
#include "curve/form.h"

namespace pendara::figure {

class Insatu : public tk::Form {
public:
    Insatu();
};

}  // namespace pendara::figure
