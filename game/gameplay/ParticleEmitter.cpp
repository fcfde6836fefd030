#include "game/gameplay/ParticleEmitter.h"

namespace pigmora {

void ParticleEmitter::Emit(const EmitParams& params, int count) {
    if (count <= 0) {
        return;
    }
    emitted += count;
    alive += count;
    last = params;
}

}  // namespace pigmora
