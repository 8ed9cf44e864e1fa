// The render part's component types (camera, renderers, animation, UI button), registered in one
// explicit list.
#include "platform/render/render_types.h"

#include "platform/render/animation.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_label.h"
#include "platform/render/ui_button.h"
#include "platform/scene/registry.h"

namespace p2d {

namespace {

// Adds the two sorting properties to one renderer type. SortedRenderer is registered below without
// properties, so its sprite, line and text types each get theirs from a call here. T is deduced
// from the builder, and the getters and setters named through T are the public ones T inherits, so
// this helper needs no access to private members.
template <class T>
void sorting_fields(TypeBuilder<T>& t) {
  // The layer goes by name because SortingLayers::set_order numbers the IDs by place in the list:
  // with "A", "B" after "Default", B has ID 2, and with "B", "A" it has ID 1. The setter turns the
  // name into an ID at once, so a name the project lacks is not kept: it reads back as "Default".
  t.property("sorting_layer", &T::sorting_layer_name, &T::set_sorting_layer_name)
      .tooltip("Sorting layer by name; \"Default\" when the project has no such layer")
      .describe(
          "name of the sorting layer the renderer is drawn in; a name the project does not list "
          "selects \"Default\"")
      .property("sorting_order", &T::sorting_order, &T::set_sorting_order)
      .tooltip("Order within the sorting layer; higher is drawn on top")
      .describe("integer order within the sorting layer; a higher order is drawn over a lower one");
}

}  // namespace

// Registers each type in its own statement, under a quoted name that is separate from the C++ one:
// renaming a class or member leaves the registered name as it was. SpriteRenderer and LineRenderer
// declare this function a friend, so pointers to their private members can be formed in this body
// but not in a helper such as sorting_fields.
void register_render_types(Registry& r) {
  // Worked numbers for the view: an orthographic_size of 5 shows 10 world units from bottom to
  // top, and about 17.8 across in a 16:9 viewport. In perspective, a field_of_view of 90 shows 2
  // units of height at distance 1, since the tangent of half the angle is 1. A viewport of [0.5,
  // 0, 0.5, 1] is the right half of the screen.
  r.add<Camera>("Camera")
      .menu("Rendering/Camera")
      .summary("What part of the world is drawn where on the screen")
      .property("orthographic", &Camera::orthographic, &Camera::set_orthographic)
      .describe(
          "true: an orthographic view orthographic_size high; false: a perspective view of "
          "field_of_view")
      .property("orthographic_size", &Camera::orthographic_size, &Camera::set_orthographic_size)
      .finite()
      .range(0.0001f, 10000, false)
      .tooltip("Half the view's height in world units")
      .describe(
          "half the height of the orthographic view, in world units; the width follows the aspect "
          "ratio; at least 0.0001")
      .property("field_of_view", &Camera::field_of_view, &Camera::set_field_of_view)
      .finite()
      .range(1, 179)
      .tooltip("Vertical field of view in degrees (perspective)")
      .describe(
          "vertical angle of the perspective view, in degrees, 1 to 179; unused while orthographic")
      .property("near_plane", &Camera::near_plane, &Camera::set_near_plane)
      .finite()
      .describe(
          "distance in front of the camera, in world units, closer than which nothing is drawn; "
          "above 0")
      .property("far_plane", &Camera::far_plane, &Camera::set_far_plane)
      .finite()
      .describe(
          "distance in front of the camera, in world units, beyond which nothing is drawn; above "
          "near_plane")
      .property("viewport", &Camera::viewport, &Camera::set_viewport)
      .tooltip("Normalised screen rectangle, origin bottom-left")
      .describe(
          "part of the screen drawn into, [x, y, width, height] as fractions 0 to 1 from the "
          "bottom-left; [0, 0, 1, 1] is the whole screen")
      .property("depth", &Camera::depth, &Camera::set_depth)
      .finite()
      .tooltip("Cameras draw in increasing depth")
      .describe(
          "drawing order of the cameras: a camera of higher depth is drawn later, over those of "
          "lower depth");

  // The common base is registered as "Renderer", not under its class name, and ahead of the three
  // types that name it in base<SortedRenderer>(). It gets no menu path, unlike the concrete types.
  r.add<SortedRenderer>("Renderer").summary("Anything drawn in sorting order");

  // The builder needs a name here, where Camera's is one chain: sorting_fields takes it by
  // non-const reference, and the statements after that call go on with the same builder.
  auto sprite = r.add<SpriteRenderer>("SpriteRenderer");
  sprite.menu("Rendering/Sprite Renderer").base<SortedRenderer>();
  // Called before the type's own properties are added, so the sorting pair comes first in the
  // order of registration; the line and the text label do the same.
  sorting_fields(sprite);
  // The setters differ in what they let through. set_size keeps the old size when given a value
  // that is not finite, while set_image stores the path unchecked and leaves it to
  // SpriteRenderer::on_validate to report a bad one. A size of (2, 1) spans -1 to 1 and -0.5 to
  // 0.5 around the origin before the object's scale. set_color is offered twice, as the setter of
  // the property and as an operation that can be called by name.
  sprite.property("color", &SpriteRenderer::color, &SpriteRenderer::set_color)
      .describe("fill colour of the rectangle and tint of the image, RGBA 0 to 1")
      .property("size", &SpriteRenderer::size, &SpriteRenderer::set_size)
      .tooltip("Width and height in local units")
      .describe(
          "width and height of the drawn rectangle in the object's local units, centred on its "
          "origin")
      .property("image", &SpriteRenderer::image, &SpriteRenderer::set_image)
      .tooltip("PNG file relative to the scene's folder")
      .describe(
          "path of a PNG image relative to the scene file's folder, stretched over the rectangle; "
          "empty: a plain rectangle")
      .operation("set_color", &SpriteRenderer::set_color);

  auto line = r.add<LineRenderer>("LineRenderer");
  line.menu("Rendering/Line Renderer").base<SortedRenderer>();
  sorting_fields(line);
  // The two colours are bound straight to their members because LineRenderer has no setter for one
  // alone: set_colors takes both. The width goes through set_width, which raises a negative value
  // to 0. The vertex count is not a property of its own, since set_positions replaces the whole
  // list and the count follows from its length: three points make vertex_count() 3.
  line.property("use_world_space", &LineRenderer::use_world_space,
                &LineRenderer::set_use_world_space)
      .describe(
          "true: positions are world points; false: points in the object's local units, moving "
          "with it")
      .property("width", &LineRenderer::width, &LineRenderer::set_width)
      .finite()
      .range(0, 100, false)
      .describe("width of the line in world units, 0 or more; 0 draws nothing")
      .field("start_color", &LineRenderer::start_color_)
      .describe(
          "colour at the first vertex, RGBA 0 to 1; the colour runs to end_color along the line's "
          "length")
      .field("end_color", &LineRenderer::end_color_)
      .describe("colour at the last vertex, RGBA 0 to 1")
      .property("loop", &LineRenderer::loop, &LineRenderer::set_loop)
      .describe("true: the last vertex joins back to the first, closing the line")
      .property("positions", &LineRenderer::positions, &LineRenderer::set_positions)
      .describe(
          "the vertices [x, y, z] of the line, in world units or local units as use_world_space "
          "says");

  auto text = r.add<TextLabel>("TextLabel");
  text.menu("Rendering/Text Label").base<SortedRenderer>();
  sorting_fields(text);
  // For align only names are given, without values, so their order is what pairs them with the
  // enumerators; a new alignment must be added at the same place in both.
  text.property("text", &TextLabel::text, &TextLabel::set_text)
      .describe("the text shown; a newline starts another line")
      .property("color", &TextLabel::color, &TextLabel::set_color)
      .describe("colour of the text, RGBA 0 to 1")
      .property("character_size", &TextLabel::character_size, &TextLabel::set_character_size)
      .finite()
      .describe("height of one line of text in world units, above 0")
      .property("align", &TextLabel::align, &TextLabel::set_align)
      .enum_names({"Left", "Center", "Right"})
      .describe(
          "how the lines line up within the text block, which is centred on the object: Left, "
          "Center or Right");

  // As the texts here define the timing, three keys over a duration of 2 seconds stand at 0, 1 and
  // 2 seconds, and halfway between two keys the value is their mean. The names given for property
  // pair with its enumerators by their order, as those of align do.
  r.add<AnimationClip>("AnimationClip")
      .menu("Animation/Animation Clip")
      .summary("One clip of keys for the object's position, rotation or scale, played by name")
      .property("name", &AnimationClip::clip_name, &AnimationClip::set_clip_name)
      .tooltip("Name that an Animation on this object plays the clip by")
      .describe("the clip's own name, which Animation's play and play_at_start use")
      .property("property", &AnimationClip::property, &AnimationClip::set_property)
      .enum_names({"position", "rotation", "scale"})
      .tooltip("Local position, local rotation (Euler degrees) or local scale of the object")
      .describe(
          "which value of the transform the keys set, all local to the parent: position, rotation "
          "(Euler degrees) or scale")
      .property("keys", &AnimationClip::keys, &AnimationClip::set_keys)
      .tooltip("Values evenly spaced over the duration, linear between them; none: no effect")
      .describe(
          "values [x, y] or [x, y, z] spread evenly over duration with straight lines between "
          "them; none: the clip does nothing")
      .property("duration", &AnimationClip::duration, &AnimationClip::set_duration)
      .range(0, 60, false)
      .tooltip("Seconds from the first key to the last; 0 or less jumps to the last key")
      .describe(
          "time from the first key to the last, in seconds; 0 or less shows the last key at once")
      .property("loop", &AnimationClip::loop, &AnimationClip::set_loop)
      .tooltip("Starts again from the first key after the last")
      .describe(
          "true: the clip goes on from its first key after the last; false: it stops on the last "
          "key");

  // A clip is referred to by the text of its name, not by a link to the component, so a clip that
  // is renamed needs the same change in play_at_start and in whatever calls play. play_at_start is
  // stored data, while play and stop are calls offered by name.
  r.add<Animation>("Animation")
      .menu("Animation/Animation")
      .summary("Plays the AnimationClips of its own object by name, one at a time")
      .property("play_at_start", &Animation::play_at_start, &Animation::set_play_at_start)
      .tooltip("Name of the clip played at start; empty for none")
      .describe("name of a clip on this object that plays when the scene starts; empty: none plays")
      .operation("play", &Animation::play)
      .operation("stop", &Animation::stop);

  // The button's data is bound straight to its members, so a value set through the registry passes
  // no setter of the class. The rect counts y upwards, while a frame plan's image counts it
  // downwards: [10, 20, 100, 30] covers x 10 to 110 and y 20 to 50, and on a screen 600 pixels
  // high its top edge lies 550 pixels below the top.
  r.add<UIButton>("UIButton")
      .menu("UI/Button")
      .summary("A screen-space button drawn over every camera; a click raises on_click")
      .field("rect", &UIButton::rect_)
      .tooltip(
          "Screen pixels: x and y of the bottom-left corner from the screen's bottom-left, "
          "then width and height")
      .describe(
          "the button in screen pixels, [x, y, width, height], x and y of its bottom-left corner "
          "from the screen's bottom-left")
      .field("label", &UIButton::label_)
      .tooltip("Text centred on the button")
      .describe("the text drawn in the middle of the button")
      .field("color", &UIButton::color_)
      .tooltip("Fill colour; lighter while pressed")
      .describe("fill colour of the button, RGBA 0 to 1; drawn lighter while pressed")
      .field("label_color", &UIButton::label_color_)
      .tooltip("Colour of the label")
      .describe("colour of the label's text, RGBA 0 to 1")
      .field("interactable", &UIButton::interactable_)
      .tooltip("When off the button is dimmed and ignores the pointer")
      .describe(
          "true: the pointer can press and click the button; false: it is drawn dimmed and ignores "
          "the pointer")
      .field("on_click", &UIButton::on_click_)
      .tooltip("Raised once per click: a press and a release both inside the button")
      .describe("hook raised once for each click, a press and a release both inside the button")
      .operation("click", &UIButton::click);
}

}  // namespace p2d
