#pragma once

// The state of one voice's sample as the voice views show it: idle, being
// fetched from the host, or playing. Derived from the narrator on every draw.

enum class AuditionState { idle, loading, playing };
