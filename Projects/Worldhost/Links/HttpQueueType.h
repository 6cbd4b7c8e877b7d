#pragma once

// What the world server does with the answer of a web-centre request.
enum HttpQueueType {
    HQT_None = -1,       // no answer wanted
    HQT_ActiveKey = 0,   // not sent by anything
    HQT_GetTopRank = 1,  // the answer body goes to the scripts
};
