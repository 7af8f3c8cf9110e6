/*
 * Defines the block class for the runtime, registering no selectors.
 */
#include "NSBlock.h"

void NSBlock::registerMethods(objc::ClassBuilder<NSBlock>&) {}
OBJC_CLASS_DEFINE(NSBlock, objc::NSObject)
