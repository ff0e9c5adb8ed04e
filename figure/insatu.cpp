#include "figure/insatu.h"

namespace pendara::figure {

Insatu::Insatu() : tk::Form(tk::FormDesign{.caption = "確認", .clientWidth = 4095, .clientHeight = 5685}) {}

}  // namespace pendara::figure
