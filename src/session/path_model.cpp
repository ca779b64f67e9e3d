/*
 * Works one antenna-mobile pair through groundPair, with its profile asked for, and keeps the
 * model's name, the loss and the power from the result.
 */
#include "session/path_model.h"

#include <string>
#include <vector>

namespace liaison {

// itm may be passed whatever the model is: groundAntenna gets it under Itm and null otherwise.
ProfileModel pathModel(const Ground& ground, const SiteAntenna& site, const Mobile& mobile,
                       const BudgetChoices& choices, TerrainModel model,
                       const itm::Parameters* itm) {
  // As points works its row: the antenna prepared for the model, the
  // profile read.
  const GroundAntenna antenna =
      groundAntenna(site, ground, model == TerrainModel::Itm ? itm : nullptr);
  PairRequest request;
  request.choices = choices;
  request.model = model;
  request.profile = true;
  std::vector<double> buffer;
  const GroundPair pair = groundPair(ground, antenna, mobile, request, buffer);
  // A terrain model's name takes the place of the path-loss model's.
  const std::string name = model == TerrainModel::None ? std::string(modelName(choices.model))
                                                       : std::string(terrainModelName(model));
  return {name, pair.budget.propagation, pair.budget.power};
}

}  // namespace liaison
