#pragma once

// A hand-driven clock for the cover lookup: waits finish at once and move the
// clock forward by their length, so tests see every wait without sleeping.

#include "core/data/network/http_client.hpp"
#include "core/data/services/cover_request_discipline.hpp"

#include <deque>
#include <memory>
#include <variant>
#include <vector>

namespace bramet::test {

struct FakeTime {
    SystemTime current = SystemTime(std::chrono::seconds(1750000000));
    std::vector<Milliseconds> waits;
    int randomValue = 0;
    std::vector<int> randomBounds;

    void advance(Milliseconds by) { current += by; }

    CoverRequestTools tools() {
        return {
            .now = [this] { return current; },
            .delay =
                [this](Milliseconds wait) {
                    waits.push_back(wait);
                    current += wait;
                    return readyTask();
                },
            .random =
                [this](int bound) {
                    randomBounds.push_back(bound);
                    return randomValue;
                },
        };
    }
};

// An in-process HttpClient answering from a script, for tests of the request
// routine that need exact control of failures and elapsed time.
class ScriptedHttpClient : public HttpClient {
public:
    struct Step {
        std::variant<HttpResponse, HttpErrorKind> outcome;
        Milliseconds takes{0};  // how far the clock moves while the request runs
    };
    struct Sent {
        std::string url;
        Milliseconds timeout;
        SystemTime at;
        HttpHeaders headers;
    };

    explicit ScriptedHttpClient(FakeTime& time) : _time(time) {}

    void push(int status, HttpHeaders headers = {}, std::string body = {}, Milliseconds takes = Milliseconds(0)) {
        HttpResponse response;
        response.status = status;
        response.headers = std::move(headers);
        response.body = std::move(body);
        _steps.push_back({response, takes});
    }
    void pushError(HttpErrorKind kind, Milliseconds takes = Milliseconds(0)) { _steps.push_back({kind, takes}); }

    Task<HttpResponse> get(HttpRequest request) override {
        sent.push_back({request.url, request.timeout, _time.current, request.headers});
        if (_steps.empty()) {
            HttpResponse notFound;
            notFound.status = 404;
            return readyTask(notFound);
        }
        Step step = _steps.front();
        _steps.pop_front();
        _time.advance(step.takes);
        if (auto* kind = std::get_if<HttpErrorKind>(&step.outcome)) {
            Completer<HttpResponse> failed;
            failed.fail(std::make_exception_ptr(HttpError(*kind, "scripted failure")));
            return failed.task();
        }
        return readyTask(std::get<HttpResponse>(step.outcome));
    }

    std::vector<Sent> sent;

private:
    FakeTime& _time;
    std::deque<Step> _steps;
};

}  // namespace bramet::test
