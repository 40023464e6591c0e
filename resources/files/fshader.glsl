#ifdef GL_ES
// Default precision of the OpenGL ES profile.
precision mediump int;
precision mediump float;
#endif

uniform sampler2D texture;

varying vec2 v_texcoord;

void main()
{
    // The face's colour is the texture's, unlit.
    gl_FragColor = texture2D(texture, v_texcoord);
}
