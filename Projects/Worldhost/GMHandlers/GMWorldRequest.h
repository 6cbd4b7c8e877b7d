#pragma once

#include <functional>
#include <string>

#include "Projects/GMClient/GMClientHandler.h"
#include "Projects/GMClient/GMProtocols.h"
#include "Projects/Worldhost/GMHandlers/GMRequestFields.h"

class Worldhost;

// The frame every GM action runs in (GM thread): take the world lock, parse the request,
// run the action's work on a JSON object, give the lock back, then answer exactly once.
//
// The answer starts as `unusable` with `emptyBody`: a request that does not parse or is not
// an object keeps it. A field of the wrong JSON type answers GMR_RequestError with
// `emptyBody`; work sees the wrong type in its fields and must not act on it. Without a world
// server nothing runs and the request is answered `unusable`.
class GMWorldRequest {
public:
    // The action's work: reads its fields, acts on the world and sets the body; answers the
    // result.
    using Work =
        std::function<GMResult(Worldhost& world, GMRequestFields& fields, std::string& body)>;

    static bool serve(GMRequest* request, GMClient* client, GMResult unusable,
                      const char* emptyBody, const Work& work);

    // Bodies of the answers.
    static constexpr const char* kEmptyObject = "{}";
    static constexpr const char* kEmptyArray = "[]\n";
    static constexpr const char* kNull = "null\n";
};
