// Everything the application and the control panel use of the framework.
#pragma once
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofBaseDraws.h"
#include "ofEvent.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofTexture.h"
#include "ofTime.h"
#include "ofTypes.h"
#include "ofUtils.h"
